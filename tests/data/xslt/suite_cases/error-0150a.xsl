<?xml version="1.0" encoding="UTF-8"?>
<!--A literal result element
                     that is used as the outermost element of a simplified stylesheet module
                        must have an xsl:version attribute.-->
<xsl:stylesheet xmlns:xsl="http://wrong-namespace-uri/"
                version="2.0"
                exclude-result-prefixes="one, two, three">

<!-- Error: xsl:stylesheet wrong namespace -->
<?error XTSE0150?>

  <xsl:template match="doc">
      <out>
         <xsl:value-of select="22"/> 
         <xsl:message>Error not detected!</xsl:message>
      </out>
  </xsl:template>

</xsl:stylesheet>
