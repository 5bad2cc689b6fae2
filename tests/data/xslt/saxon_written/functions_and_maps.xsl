<xsl:stylesheet version="3.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform" xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:f="urn:f" exclude-result-prefixes="#all">
  <xsl:output indent="yes"/>
  <xsl:function name="f:fact" as="xs:integer"><xsl:param name="n" as="xs:integer"/><xsl:sequence select="if ($n le 1) then 1 else $n * f:fact($n - 1)"/></xsl:function>
  <xsl:function name="f:slug" as="xs:string"><xsl:param name="s" as="xs:string"/><xsl:sequence select="lower-case(replace(normalize-unicode($s, 'NFD'), '[^A-Za-z0-9]+', '-'))"/></xsl:function>
  <xsl:template match="/">
    <r>
      <facts><xsl:for-each select="1 to 6"><n v="{.}"><xsl:value-of select="f:fact(.)"/></n></xsl:for-each></facts>
      <slugs><xsl:for-each select="//title"><s><xsl:value-of select="f:slug(.)"/></s></xsl:for-each></slugs>
      <maps>
        <xsl:variable name="m" select="map:merge(for $b in //book return map{string($b/@id): xs:decimal($b/price)})" xmlns:map="http://www.w3.org/2005/xpath-functions/map"/>
        <xsl:for-each select="sort(map:keys($m))" xmlns:map="http://www.w3.org/2005/xpath-functions/map"><k id="{.}"><xsl:value-of select="$m(.)"/></k></xsl:for-each>
      </maps>
    </r>
  </xsl:template>
</xsl:stylesheet>
