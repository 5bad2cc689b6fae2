<!-- Without indentation the declaration runs straight on into the markup;
     the document type declaration stands on lines of its own. -->
<xsl:stylesheet version="2.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output doctype-system="book.dtd" doctype-public="-//Example//DTD Book//EN"/>
  <xsl:template match="/">
    <xsl:comment>c</xsl:comment>
    <book><title>T</title><chapter/></book>
  </xsl:template>
</xsl:stylesheet>
