<xsl:stylesheet version="2.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:import href="deep/imp2.xsl"/>
<!-- included: ranks with the principal module, above every import -->
<xsl:template name="i">inc2</xsl:template>
</xsl:stylesheet>
