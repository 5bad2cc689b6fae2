<xsl:stylesheet xmlns:xsl="http://www.w3.org/1999/XSL/Transform" version="3.0">
  <!-- The included simplified module is a template rule for "/"; the
       other included module is excluded by its own use-when. -->
  <xsl:include href="simplified_module.xsl"/>
  <xsl:include href="excluded_module.xsl"/>
  <xsl:template match="price"><kept/></xsl:template>
</xsl:stylesheet>
