<!-- Where indentation goes: after start and end tags, not where text was
     met since; white space between tags gives way to it; nothing inside
     xml:space="preserve"; comments and processing instructions outside
     the root element each on a line of their own. -->
<xsl:stylesheet version="2.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output indent="yes"/>
  <xsl:template match="/">
    <xsl:comment>first</xsl:comment>
    <xsl:processing-instruction name="pi">data</xsl:processing-instruction>
    <root>
      <copied><xsl:copy-of select="doc/*"/></copied>
      <mixed>lead<q/><r><s/></r></mixed>
      <tail><w/>tail</tail>
      <space-only><xsl:text> </xsl:text></space-only>
      <spaces><xsl:text> </xsl:text><b/><xsl:text>&#10;  </xsl:text><c/><xsl:text>  </xsl:text></spaces>
      <between>a <b>x</b><xsl:text> </xsl:text><i>y</i></between>
      <leaves><xsl:comment>c</xsl:comment><u/><xsl:processing-instruction name="p"/></leaves>
      <after-text>t<xsl:comment>c</xsl:comment><o/></after-text>
      <kept xml:space="preserve"><a/> <b><c/></b><d xml:space="default"><e/></d></kept>
      <lines>a
b</lines>
      <empty></empty>
      <xsl:text>loose</xsl:text>
      <next/>
    </root>
    <xsl:comment>last</xsl:comment>
  </xsl:template>
</xsl:stylesheet>
