<xsl:stylesheet version="2.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform" xmlns:xs="http://www.w3.org/2001/XMLSchema">
  <xsl:output method="text"/>
  <xsl:decimal-format name="eu" decimal-separator="," grouping-separator="."/>
  <xsl:template match="/">
    <xsl:for-each select="//book">
      <xsl:number level="any" format="1. "/>
      <xsl:number value="position()" format="A) "/>
      <xsl:number value="count(author) + 1000" format="w" lang="en"/><xsl:text> </xsl:text>
      <xsl:number value="position()" format="Ww"/><xsl:text> </xsl:text>
      <xsl:number value="position() * 7" format="01" grouping-size="3" grouping-separator=","/>
      <xsl:text> | </xsl:text><xsl:value-of select="format-number(xs:decimal(price) * 1000, '#.##0,00', 'eu')"/>
      <xsl:text> | </xsl:text><xsl:value-of select="format-number(xs:double(price) div 100, '0.0%')"/>
      <xsl:text> | </xsl:text><xsl:value-of select="format-date(xs:date(pub), '[FNn], [MNn] [D], [Y] ([d] day, week [W])')"/>
      <xsl:text> | </xsl:text><xsl:value-of select="format-date(xs:date(pub), '[Y01]/[M01]/[D01] [MN,*-3]')"/>
      <xsl:text> | </xsl:text><xsl:value-of select="format-dateTime(xs:dateTime(concat(pub, 'T13:05:09.5')), '[h]:[m01]:[s01].[f1] [PN] [H01]')"/>
      <xsl:text>&#10;</xsl:text>
    </xsl:for-each>
    <xsl:number value="1234567" format="1,000"/><xsl:text> </xsl:text>
    <xsl:number value="0" format="1"/><xsl:text> </xsl:text>
    <xsl:number value="3999" format="I"/><xsl:text> </xsl:text>
    <xsl:number value="28" format="a"/><xsl:text> </xsl:text>
    <xsl:number value="15" format="1" ordinal="yes"/>
  </xsl:template>
</xsl:stylesheet>
