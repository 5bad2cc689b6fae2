<xsl:stylesheet version="2.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <!-- Two named templates that call each other last, from an xsl:if and
       from either branch of an xsl:choose, passing a text that grows and a
       temporary tree made by the caller; the chain is /r/@depth long. -->
  <xsl:output omit-xml-declaration="yes"/>
  <xsl:template match="/">
    <r><xsl:call-template name="even"><xsl:with-param name="n" select="number(r/@depth)"/></xsl:call-template></r>
  </xsl:template>
  <xsl:template name="even">
    <xsl:param name="n"/>
    <xsl:param name="mark"><m>0</m></xsl:param>
    <xsl:variable name="local" select="concat('e', $n)"/>
    <xsl:if test="$n = 0"><done even="{$mark/m}" last="{$local}"/></xsl:if>
    <xsl:if test="$n &gt; 0">
      <xsl:call-template name="odd">
        <xsl:with-param name="n" select="$n - 1"/>
        <xsl:with-param name="mark"><m><xsl:value-of select="$mark/m + 1"/></m></xsl:with-param>
      </xsl:call-template>
    </xsl:if>
  </xsl:template>
  <xsl:template name="odd">
    <xsl:param name="n"/>
    <xsl:param name="mark"/>
    <xsl:choose>
      <xsl:when test="$n = 0"><done odd="{$mark/m}"/></xsl:when>
      <xsl:otherwise>
        <xsl:call-template name="even">
          <xsl:with-param name="n" select="$n - 1"/>
          <xsl:with-param name="mark" select="$mark"/>
        </xsl:call-template>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>
</xsl:stylesheet>
