<xsl:stylesheet version="2.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:template name="t">low</xsl:template>
<xsl:template name="low">low</xsl:template>
<xsl:template name="i">low</xsl:template>
</xsl:stylesheet>
