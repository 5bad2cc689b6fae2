<xsl:stylesheet version="2.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform" xmlns:xs="http://www.w3.org/2001/XMLSchema">
  <xsl:output method="text" encoding="ISO-8859-1"/>
  <xsl:template match="/">
    <xsl:for-each select="//book">
      <xsl:variable name="t" select="substring(concat(title, '                    '), 1, 20)"/>
      <xsl:value-of select="concat(@id, ' ', $t, ' ', format-number(xs:decimal(price), '00000.00'), ' ', upper-case(@lang))"/>
      <xsl:text>&#13;&#10;</xsl:text>
    </xsl:for-each>
    <xsl:text>¾ é ß&#10;</xsl:text>
  </xsl:template>
</xsl:stylesheet>
