<?xml version="1.0"?>
<!-- Documents read by document() and doc() carry the attributes their DTD
     defaults, from the external subset and from the internal one. -->
<xsl:stylesheet version="2.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="text"/>
  <xsl:template match="/">
    <xsl:for-each select="document('external.xml')//e, doc('internal.xml')//e, document('internal.xml')//e">
      <xsl:value-of select="concat('[', @kind, ']')"/>
    </xsl:for-each>
  </xsl:template>
</xsl:stylesheet>
