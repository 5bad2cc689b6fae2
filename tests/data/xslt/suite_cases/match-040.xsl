<?xml version="1.0"?>
<xsl:stylesheet xmlns:xsl="http://www.w3.org/1999/XSL/Transform" version="2.0" xmlns:f="http://f.com/">


<?error XPST0017?>
  <!-- FileName: match9054-err -->
    <!-- Purpose: Test use of an undeclared function in a pattern predicate -->

<xsl:template match="*[f:peculiar(.)]" priority="5">
 <out>WRONG!</out>
</xsl:template>

<xsl:template match="/">
<out>OK!</out>
</xsl:template>

</xsl:stylesheet>
