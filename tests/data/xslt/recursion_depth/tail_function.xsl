<xsl:stylesheet version="2.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform" xmlns:f="urn:local-functions"
    xmlns:xs="http://www.w3.org/2001/XMLSchema" exclude-result-prefixes="f xs">
  <!-- A function whose last step calls itself, once per level of /r/@depth. -->
  <xsl:output omit-xml-declaration="yes"/>
  <xsl:function name="f:count" as="xs:integer">
    <xsl:param name="n" as="xs:integer"/>
    <xsl:param name="acc" as="xs:integer"/>
    <xsl:sequence select="if ($n = 0) then $acc else f:count($n - 1, $acc + 3)"/>
  </xsl:function>
  <xsl:template match="/">
    <r><xsl:value-of select="f:count(xs:integer(r/@depth), 0)"/></r>
  </xsl:template>
</xsl:stylesheet>
