<xsl:stylesheet version="2.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform" xmlns:xs="http://www.w3.org/2001/XMLSchema" exclude-result-prefixes="xs">
  <xsl:output indent="yes"/>
  <xsl:template match="/">
    <out>
      <xsl:apply-templates select="catalog">
        <xsl:with-param name="currency" select="'EUR'" tunnel="yes"/>
      </xsl:apply-templates>
      <toc><xsl:apply-templates select="//book" mode="toc"/></toc>
    </out>
  </xsl:template>
  <xsl:template match="catalog"><xsl:apply-templates/></xsl:template>
  <xsl:template match="book"><xsl:param name="currency" tunnel="yes" as="xs:string"/>
    <entry cur="{$currency}"><xsl:next-match/></entry>
  </xsl:template>
  <xsl:template match="book[@lang='en']" priority="2">
    <en><xsl:next-match><xsl:with-param name="extra" select="1"/></xsl:next-match></en>
  </xsl:template>
  <xsl:template match="*" priority="-3"><xsl:param name="extra" select="0"/><xsl:value-of select="name(), $extra, count(*)"/></xsl:template>
  <xsl:template match="text()"/>
  <xsl:template match="book" mode="toc"><xsl:number value="position()" format="i. "/><xsl:value-of select="title"/><xsl:if test="position() ne last()"><xsl:text>&#10;</xsl:text></xsl:if></xsl:template>
</xsl:stylesheet>
