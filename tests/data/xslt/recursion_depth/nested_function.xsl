<xsl:stylesheet version="2.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform" xmlns:f="urn:local-functions"
    xmlns:xs="http://www.w3.org/2001/XMLSchema" exclude-result-prefixes="f xs">
  <!-- A function that adds to what its call of itself gives, once per level
       of /r/@depth: the call is not its last step. -->
  <xsl:output omit-xml-declaration="yes"/>
  <xsl:function name="f:count" as="xs:integer">
    <xsl:param name="n" as="xs:integer"/>
    <xsl:sequence select="if ($n = 0) then 0 else 3 + f:count($n - 1)"/>
  </xsl:function>
  <xsl:template match="/">
    <r><xsl:value-of select="f:count(xs:integer(r/@depth))"/></r>
  </xsl:template>
</xsl:stylesheet>
