<xsl:stylesheet version="2.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:xs="http://www.w3.org/2001/XMLSchema" exclude-result-prefixes="xs">
  <!-- Template rules that apply templates last, /r/@depth times: to a
       node of a temporary tree in another mode, whose rule applies them back
       in the unnamed mode, a count and a running sum passed on each time.
       The rule chosen for the last of several selected nodes sees its place
       in the selection. -->
  <xsl:output omit-xml-declaration="yes"/>
  <xsl:variable name="items">
    <list><xsl:for-each select="1 to 3"><i n="{.}"/></xsl:for-each></list>
  </xsl:variable>
  <xsl:template match="/">
    <r><xsl:call-template name="places"/><xsl:apply-templates select="$items/list/i[2]">
      <xsl:with-param name="left" select="xs:integer(r/@depth)"/>
    </xsl:apply-templates></r>
  </xsl:template>
  <xsl:template name="places">
    <xsl:apply-templates select="$items/list/i" mode="place"/>
  </xsl:template>
  <xsl:template match="i" mode="place">
    <p n="{@n}" at="{position()}" of="{last()}"/>
  </xsl:template>
  <xsl:template match="i">
    <xsl:param name="left"/>
    <xsl:param name="sum" select="0"/>
    <xsl:choose>
      <xsl:when test="$left gt 0">
        <xsl:apply-templates select="." mode="next">
          <xsl:with-param name="left" select="$left - 1"/>
          <xsl:with-param name="sum" select="$sum + @n"/>
        </xsl:apply-templates>
      </xsl:when>
      <xsl:otherwise><sum><xsl:value-of select="$sum"/></sum></xsl:otherwise>
    </xsl:choose>
  </xsl:template>
  <xsl:template match="i" mode="next">
    <xsl:param name="left"/>
    <xsl:param name="sum"/>
    <xsl:apply-templates select=".">
      <xsl:with-param name="left" select="$left"/>
      <xsl:with-param name="sum" select="$sum"/>
    </xsl:apply-templates>
  </xsl:template>
</xsl:stylesheet>
