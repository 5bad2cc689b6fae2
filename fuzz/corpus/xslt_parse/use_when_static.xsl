<xsl:stylesheet xmlns:xsl="http://www.w3.org/1999/XSL/Transform" version="3.0">
<xsl:variable name="s" static="yes" select="'a'"/>
<xsl:param name="n" static="yes" select="2"/>
<xsl:template match="/" use-when="function-available('concat', 2) and $n = 2">
<r xsl:use-when="system-property('xsl:version') = '3.0'"><xsl:element _name="{$s}"><xsl:value-of _select="'{{'"/></xsl:element>
<x xsl:use-when="false()"><xsl:bogus/></x><y xsl:use-when="{"/><z _q="{"/></r>
<xsl:on-empty select="1"/>
</xsl:template>
<xsl:template name="t" use-when="$n gt 1"/><xsl:template name="t" use-when="$n lt 1"/>
</xsl:stylesheet>
