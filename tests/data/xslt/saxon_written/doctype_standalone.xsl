<xsl:stylesheet version="2.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="xml" standalone="no" doctype-system="catalog.dtd" doctype-public="-//Example//DTD Catalog 1.0//EN" indent="no"/>
  <xsl:template match="/">
    <xsl:comment> generated </xsl:comment>
    <xsl:processing-instruction name="xml-stylesheet">href="s.css" type="text/css"</xsl:processing-instruction>
    <catalog><xsl:copy-of select="//book[1]/@*"/><xsl:copy-of select="//book[position() le 2]"/></catalog>
  </xsl:template>
</xsl:stylesheet>
