<xsl:stylesheet version="2.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform" xmlns:f="urn:local-functions"
    xmlns:xs="http://www.w3.org/2001/XMLSchema" exclude-result-prefixes="f xs">
  <!-- A function that calls itself last with the arguments it received. -->
  <xsl:function name="f:loop" as="xs:integer">
    <xsl:param name="n" as="xs:integer"/>
    <xsl:sequence select="if ($n lt 0) then $n else f:loop($n)"/>
  </xsl:function>
  <xsl:template match="/">
    <r><xsl:value-of select="f:loop(xs:integer(r/@depth))"/></r>
  </xsl:template>
</xsl:stylesheet>
