<xsl:stylesheet version="2.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"><xsl:include href="w.xsl"/><xsl:import href="c/v.xsl"/>
<xsl:param name="data" select="'d.xml'"/>
<xsl:variable name="dd" select="document($data)"/>
<xsl:template name="bd"><bd n="{name($dd/*)}" m="{name(document(/*/@ref)/*)}" q="{name(document('d.xml')/*)}"/></xsl:template>
</xsl:stylesheet>
