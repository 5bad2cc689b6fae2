<?xml version="1.0"?>
<xsl:stylesheet version="2.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">

  <!-- Use an EQName as a variable name -->
  <xsl:variable name="Q{v}var" select="1"/>

  <xsl:template match="/">
    <out v="{$Q{v}var}">
      <xsl:apply-templates select="*">
        <xsl:with-param name="Q{}mod" select="*"/>
      </xsl:apply-templates>
    </out>
  </xsl:template>

  <xsl:template match="*">
    <xsl:param name="Q{}mod"/>
    <xsl:apply-templates>
      <xsl:with-param name="Q{}mod" select="$Q{}mod"/>
    </xsl:apply-templates>
  </xsl:template>

</xsl:stylesheet>
