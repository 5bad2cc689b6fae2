<xsl:stylesheet version="2.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform" xmlns:a="urn:a" xmlns:b="urn:b" exclude-result-prefixes="b">
  <xsl:output indent="yes"/>
  <xsl:variable name="frag"><a:x xmlns:c="urn:c" c:attr="1"><a:y xmlns:d="urn:d">t</a:y></a:x></xsl:variable>
  <xsl:template match="/">
    <root xmlns="urn:default">
      <keep><xsl:copy-of select="$frag"/></keep>
      <drop><xsl:copy-of select="$frag" copy-namespaces="no"/></drop>
      <xsl:element name="b:made" namespace="urn:b"><xsl:attribute name="z:att" namespace="urn:z">v</xsl:attribute></xsl:element>
      <xsl:element name="plain" namespace=""/>
      <xsl:for-each select="$frag/*"><xsl:copy copy-namespaces="no"><xsl:copy-of select="@*"/>c</xsl:copy></xsl:for-each>
      <b:lit/>
    </root>
  </xsl:template>
</xsl:stylesheet>
