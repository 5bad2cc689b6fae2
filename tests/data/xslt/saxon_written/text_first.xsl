<!-- Indented output that starts with text: the declaration runs on into it,
     and no line end follows text at the end. -->
<xsl:stylesheet version="2.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output indent="yes"/>
  <xsl:template match="/">lead <xsl:copy-of select="/"/> tail</xsl:template>
</xsl:stylesheet>
