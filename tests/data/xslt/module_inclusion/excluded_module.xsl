<xsl:stylesheet xmlns:xsl="http://www.w3.org/1999/XSL/Transform" version="3.0" use-when="false()">
  <xsl:template match="price"><excluded/></xsl:template>
</xsl:stylesheet>
