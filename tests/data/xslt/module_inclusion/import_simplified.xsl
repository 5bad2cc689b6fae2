<xsl:stylesheet xmlns:xsl="http://www.w3.org/1999/XSL/Transform" version="3.0">
  <!-- The imported simplified module's rule for "/" yields to this one's
       through apply-imports. -->
  <xsl:import href="simplified_module.xsl"/>
  <xsl:template match="/"><wrapped><xsl:apply-imports/></wrapped></xsl:template>
</xsl:stylesheet>
