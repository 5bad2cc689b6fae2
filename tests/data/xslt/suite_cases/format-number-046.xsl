<?xml version="1.0"?>
<xsl:stylesheet xmlns:xsl="http://www.w3.org/1999/XSL/Transform" version="2.0">

   <!-- Purpose: Conflicting decimal formats are not an error if overridden by another
        one of higher import precedence. -->

<xsl:import href="numberformat903err.xsl"/>

<xsl:decimal-format name="q" decimal-separator="," grouping-separator="."/>

<xsl:template match="doc">
  <out>
    <xsl:value-of select="format-number(931.4857,'000.000', 'q')"/>
  </out>
</xsl:template>

</xsl:stylesheet>
