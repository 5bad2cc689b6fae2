<xsl:stylesheet version="2.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <!-- A named template that calls itself last, once per level of /r/@depth. -->
  <xsl:output omit-xml-declaration="yes"/>
  <xsl:template match="/">
    <r><xsl:call-template name="count"><xsl:with-param name="n" select="xs:integer(r/@depth)" xmlns:xs="http://www.w3.org/2001/XMLSchema"/></xsl:call-template></r>
  </xsl:template>
  <xsl:template name="count">
    <xsl:param name="n"/>
    <xsl:param name="acc" select="0"/>
    <xsl:choose>
      <xsl:when test="$n = 0"><xsl:value-of select="$acc"/></xsl:when>
      <xsl:otherwise>
        <xsl:call-template name="count">
          <xsl:with-param name="n" select="$n - 1"/>
          <xsl:with-param name="acc" select="$acc + 2"/>
        </xsl:call-template>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>
</xsl:stylesheet>
