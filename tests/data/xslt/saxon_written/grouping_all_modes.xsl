<xsl:stylesheet version="2.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform" xmlns:xs="http://www.w3.org/2001/XMLSchema" exclude-result-prefixes="xs">
  <xsl:output method="xml" indent="yes"/>
  <xsl:template match="/catalog">
    <report>
      <by-year>
        <xsl:for-each-group select="book" group-by="@year">
          <xsl:sort select="current-grouping-key()" data-type="number" order="descending"/>
          <year value="{current-grouping-key()}" count="{count(current-group())}">
            <xsl:value-of select="current-group()/title" separator="; "/>
          </year>
        </xsl:for-each-group>
      </by-year>
      <by-author>
        <xsl:for-each-group select="book" group-by="author">
          <xsl:sort select="current-grouping-key()" lang="en"/>
          <author name="{current-grouping-key()}"><xsl:for-each select="current-group()"><ref id="{@id}"/></xsl:for-each></author>
        </xsl:for-each-group>
      </by-author>
      <adjacent>
        <xsl:for-each-group select="book" group-adjacent="@lang = 'en'">
          <run english="{current-grouping-key()}" position="{position()}"><xsl:sequence select="current-group()/@id/string()"/></run>
        </xsl:for-each-group>
      </adjacent>
      <starting>
        <xsl:for-each-group select="book/*" group-starting-with="title">
          <entry><xsl:copy-of select="current-group()[self::title or self::price]"/></entry>
        </xsl:for-each-group>
      </starting>
      <ending>
        <xsl:for-each-group select="book/@year" group-ending-with=".[. = '2019']">
          <chunk n="{position()}" last="{position() = last()}"><xsl:value-of select="current-group()"/></chunk>
        </xsl:for-each-group>
      </ending>
    </report>
  </xsl:template>
</xsl:stylesheet>
