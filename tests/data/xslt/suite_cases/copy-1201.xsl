<?xml version="1.0" encoding="ISO-8859-1" standalone="no"?>
<!DOCTYPE HTMLlat1 SYSTEM "htmllat1.dtd">
<xsl:stylesheet xmlns:xsl="http://www.w3.org/1999/XSL/Transform" version="2.0">

    <!-- Purpose: Test copy-of a string constant containing character entity -->

<xsl:output method="xml" encoding="ISO-8859-1"/>
<!-- With this output encoding, should get one byte of xE8 for the &egrave -->

<xsl:template match="/">
  <out>
    <xsl:copy-of select="'abcd&egrave;fgh'"/>
  </out>
</xsl:template>

</xsl:stylesheet>
