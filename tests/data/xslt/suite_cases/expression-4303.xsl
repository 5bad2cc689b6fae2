<?xml version="1.0"?>
<xsl:stylesheet xmlns:xsl="http://www.w3.org/1999/XSL/Transform" version="2.0">
   <xsl:template match="/">
      <span>
         <xsl:value-of select="a=1"/>
      </span>
   </xsl:template>
</xsl:stylesheet>