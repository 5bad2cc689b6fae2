<xsl:stylesheet version="2.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform" xmlns:xs="http://www.w3.org/2001/XMLSchema">
  <xsl:output method="text" encoding="UTF-8"/>
  <xsl:strip-space elements="*"/>
  <xsl:variable name="nl" select="'&#10;'"/>
  <xsl:template match="/">
    <xsl:text>id,title,authors,price&#10;</xsl:text>
    <xsl:for-each select="//book">
      <xsl:sort select="xs:decimal(price)" order="descending"/>
      <xsl:value-of select="@id, concat('&quot;', replace(title, '&quot;', '&quot;&quot;'), '&quot;'), string-join(author, '|'), format-number(xs:decimal(price), '0.00')" separator=","/>
      <xsl:value-of select="$nl"/>
    </xsl:for-each>
    <xsl:value-of select="'Total: ', sum(//price), $nl"/>
    <xsl:value-of select="for $b in //book return upper-case(substring($b/title, 1, 3))" separator="-"/>
    <xsl:text>&#10;</xsl:text>
    <xsl:for-each select="tokenize(string-join(//tags, ' '), '\s+')[. != '']">
      <xsl:sort/>
      <xsl:value-of select="."/><xsl:if test="position() != last()">,</xsl:if>
    </xsl:for-each>
    <xsl:text>&#10;</xsl:text>
    <xsl:value-of select="distinct-values(//@lang)" separator=" "/>
    <xsl:value-of select="$nl, 1 div 3, 1e10, 12345678901234567890, xs:double('1.0E-7'), 0.1 + 0.2, xs:float(3.3), -0.0" separator="|"/>
  </xsl:template>
</xsl:stylesheet>
