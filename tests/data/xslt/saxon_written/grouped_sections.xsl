<xsl:stylesheet version="2.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output indent="yes" omit-xml-declaration="yes"/>
  <xsl:template match="/">
    <xsl:variable name="flat" as="element()*">
      <h>Intro</h><p>a</p><p>b</p><li>x</li><li>y</li><p>c</p><h>Next</h><li>z</li><p>d</p>
    </xsl:variable>
    <doc>
      <xsl:for-each-group select="$flat" group-starting-with="h">
        <section title="{current-group()[1]}">
          <xsl:for-each-group select="current-group()[position() gt 1]" group-adjacent="name()">
            <xsl:choose>
              <xsl:when test="current-grouping-key() = 'li'"><ul><xsl:copy-of select="current-group()"/></ul></xsl:when>
              <xsl:otherwise><xsl:copy-of select="current-group()"/></xsl:otherwise>
            </xsl:choose>
          </xsl:for-each-group>
        </section>
      </xsl:for-each-group>
    </doc>
  </xsl:template>
</xsl:stylesheet>
