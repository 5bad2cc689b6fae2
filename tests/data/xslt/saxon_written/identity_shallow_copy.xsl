<xsl:stylesheet version="3.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform" xmlns:tei="http://www.tei-c.org/ns/1.0" exclude-result-prefixes="#all">
  <xsl:output indent="yes"/>
  <xsl:mode on-no-match="shallow-copy"/>
  <xsl:template match="tei:choice"><xsl:apply-templates select="tei:corr/node()"/></xsl:template>
  <xsl:template match="tei:note"/>
  <xsl:template match="tei:date/@when"><xsl:attribute name="when" select="format-date(xs:date(.), '[Y0001]-[M01]-[D01]')" xmlns:xs="http://www.w3.org/2001/XMLSchema"/><xsl:attribute name="year" select="substring(., 1, 4)"/></xsl:template>
  <xsl:template match="tei:p[@rend]"><xsl:copy><xsl:apply-templates select="@* except @rend, node()"/></xsl:copy></xsl:template>
  <xsl:template match="processing-instruction()|comment()"/>
</xsl:stylesheet>
