<xsl:stylesheet version="2.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <!-- Each level wraps the next in an element: the calls cannot end before
       the levels below them do. -->
  <xsl:output omit-xml-declaration="yes"/>
  <xsl:template match="/">
    <r><xsl:call-template name="down"><xsl:with-param name="n" select="number(r/@depth)"/></xsl:call-template></r>
  </xsl:template>
  <xsl:template name="down">
    <xsl:param name="n"/>
    <xsl:if test="$n &gt; 0"><d><xsl:call-template name="down"><xsl:with-param name="n" select="$n - 1"/></xsl:call-template></d></xsl:if>
  </xsl:template>
</xsl:stylesheet>
