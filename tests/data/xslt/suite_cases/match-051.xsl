<?xml version="1.0"?>
<xsl:stylesheet xmlns:xsl="http://www.w3.org/1999/XSL/Transform" version="3.0">

    <!-- Purpose: Test match="$x" - allowed in 3.0. -->
  
<xsl:variable name="x" select="/doc"/>  
<xsl:variable name="y">
    <YYY/>
</xsl:variable> 

<xsl:template match="$x">
  <out>
    <one/>
    <xsl:apply-templates select="$y"/>
  </out>
</xsl:template>

<xsl:template match="$y//YYY">
  <first><xsl:value-of select="name(.)"/> = <xsl:value-of select="@att1"/></first>
</xsl:template>

<xsl:template match="$y">
  <two><xsl:copy-of select="."/></two>
</xsl:template>

<xsl:template match="text()"/>

</xsl:stylesheet>