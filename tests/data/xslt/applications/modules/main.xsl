<xsl:stylesheet version="2.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:include href="a/x.xsl"/>
<xsl:include href="b/z.xsl"/>
<xsl:output method="xml" omit-xml-declaration="yes"/>
<xsl:template match="/"><r><xsl:call-template name="ay"/><xsl:call-template name="bw"/><xsl:call-template name="cw"/>
<xsl:call-template name="bd"/></r></xsl:template>
</xsl:stylesheet>
