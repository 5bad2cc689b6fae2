<?xml version="1.0"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="text"/>
  <xsl:param name="lang" select="'en'"/>
  <xsl:template match="/">
    <xsl:message>report in <xsl:value-of select="$lang"/></xsl:message>
    <xsl:for-each select="catalog/book">
      <xsl:value-of select="title[@xml:lang = $lang]"/>
      <xsl:text>&#10;</xsl:text>
    </xsl:for-each>
  </xsl:template>
</xsl:stylesheet>
