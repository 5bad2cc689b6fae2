<xsl:stylesheet version="2.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform" xmlns:f="urn:f" exclude-result-prefixes="f">
<!-- Every declaration here ranks above those of the modules imported by the
     modules included at the end, wherever the include stands. -->
<xsl:import href="lib/low.xsl"/>
<xsl:output method="xml" omit-xml-declaration="yes" use-character-maps="m"/>
<xsl:character-map name="m"><xsl:output-character character="~" string="[main]"/></xsl:character-map>
<xsl:variable name="v" select="'main'"/>
<xsl:param name="p" select="'main'"/>
<xsl:template name="t">main</xsl:template>
<xsl:function name="f:f"><xsl:sequence select="'main'"/></xsl:function>
<xsl:attribute-set name="s"><xsl:attribute name="w">main</xsl:attribute></xsl:attribute-set>
<xsl:decimal-format name="d" decimal-separator="," grouping-separator="."/>
<xsl:template match="/">
<r><t><xsl:call-template name="t"/></t><v><xsl:value-of select="$v"/></v><p><xsl:value-of select="$p"/></p>
<f><xsl:value-of select="f:f()"/></f><s xsl:use-attribute-sets="s"/>
<d><xsl:value-of select="format-number(1234.5, '#.##0,0', 'd')"/></d>
<k><xsl:value-of select="count(key('k', 'main')), count(key('k', 'imp'))"/></k>
<m><xsl:apply-templates select="doc"/></m><i><xsl:call-template name="i"/></i><c>~</c>
<l><xsl:call-template name="low"/></l></r>
</xsl:template>
<xsl:key name="k" match="a" use="'main'"/>
<xsl:include href="lib/inc.xsl"/>
<xsl:include href="lib/inc2.xsl"/>
</xsl:stylesheet>
