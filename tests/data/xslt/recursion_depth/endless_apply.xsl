<xsl:stylesheet version="2.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <!-- Rules that apply templates last to the same node in turn, with nothing passed on. -->
  <xsl:template match="r">
    <xsl:apply-templates select="." mode="again"/>
  </xsl:template>
  <xsl:template match="r" mode="again">
    <xsl:apply-templates select="."/>
  </xsl:template>
</xsl:stylesheet>
