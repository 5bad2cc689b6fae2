<xsl:stylesheet version="2.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output indent="yes" cdata-section-elements="script desc" encoding="UTF-8" standalone="yes"/>
  <xsl:template match="/">
    <feed>
      <script>if (a &lt; b &amp;&amp; c &gt; d) { x = "]]&gt;"; }</script>
      <xsl:for-each select="//book[position() le 3]">
        <entry id="{@id}"><desc><xsl:value-of select="title"/> &amp; more</desc><plain><xsl:value-of select="title"/></plain></entry>
      </xsl:for-each>
    </feed>
  </xsl:template>
</xsl:stylesheet>
