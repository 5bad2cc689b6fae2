<xsl:stylesheet version="2.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:template name="m">
<mut><xsl:value-of select="normalize-space(unparsed-text('VERSION'))"/></mut>
<msb><xsl:value-of select="static-base-uri()"/></msb>
<mdd><xsl:value-of select="document-uri(doc('../other doc.xml'))"/></mdd>
</xsl:template>
</xsl:stylesheet>
