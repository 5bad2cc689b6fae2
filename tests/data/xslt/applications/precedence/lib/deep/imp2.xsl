<xsl:stylesheet version="2.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<!-- imported after imp.xsl: ranks above it -->
<xsl:template name="i">imp2</xsl:template>
<xsl:template match="doc">imp2</xsl:template>
</xsl:stylesheet>
