<?xml version="1.0"?>
<xsl:stylesheet xmlns:xsl="http://www.w3.org/1999/XSL/Transform" version="2.0">

   <!-- Purpose: Test use of conflicting decimal formats. -->

<xsl:decimal-format name="q" decimal-separator="." grouping-separator=","/>
<xsl:decimal-format name="q" decimal-separator="," grouping-separator="."/>

<xsl:template match="doc">
  <out>
    <xsl:value-of select="format-number(931.4857,'000.##0', 'q')"/>
  </out>
</xsl:template>

</xsl:stylesheet>
