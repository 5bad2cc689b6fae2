<xsl:stylesheet version="2.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform" xmlns:f="urn:f">
<xsl:character-map name="m"><xsl:output-character character="~" string="[imp]"/></xsl:character-map>
<xsl:variable name="v" select="'imp'"/>
<xsl:param name="p" select="'imp'"/>
<xsl:template name="t">imp</xsl:template>
<xsl:template name="i">imp</xsl:template>
<xsl:function name="f:f"><xsl:sequence select="'imp'"/></xsl:function>
<xsl:key name="k" match="a" use="'imp'"/>
<xsl:attribute-set name="s"><xsl:attribute name="w">imp</xsl:attribute></xsl:attribute-set>
<xsl:decimal-format name="d" decimal-separator="." grouping-separator=","/>
<xsl:output method="text"/>
<xsl:template match="doc">imp</xsl:template>
</xsl:stylesheet>
