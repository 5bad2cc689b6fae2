<xsl:stylesheet version="2.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform" xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:r="urn:rules" exclude-result-prefixes="xs r">
  <xsl:output indent="yes" encoding="UTF-8"/>
  <xsl:variable name="rates" as="element()*"><r:rate cur="USD" v="1"/><r:rate cur="EUR" v="1.1"/><r:rate cur="GBP" v="1.27"/></xsl:variable>
  <xsl:function name="r:usd" as="xs:decimal">
    <xsl:param name="p" as="element(price)"/>
    <xsl:sequence select="round-half-to-even(xs:decimal($p) * xs:decimal($rates[@cur = $p/@cur]/@v), 2)"/>
  </xsl:function>
  <xsl:template match="/">
    <validation-result>
      <xsl:variable name="issues" as="element(issue)*">
        <xsl:for-each select="//book">
          <xsl:if test="r:usd(price) gt 100"><issue code="PRICE-HIGH" ref="{@id}" severity="warning">Price <xsl:value-of select="r:usd(price)"/> USD exceeds 100</issue></xsl:if>
          <xsl:if test="not(normalize-space(tags))"><issue code="TAGS-EMPTY" ref="{@id}" severity="error"/></xsl:if>
          <xsl:if test="count(author) gt 1 and @lang != 'en'"><issue code="MULTI-AUTHOR-NON-EN" ref="{@id}" severity="info"><xsl:value-of select="author" separator=" &amp; "/></issue></xsl:if>
          <xsl:if test="xs:date(pub) gt xs:date('2021-01-01')"><issue code="RECENT" ref="{@id}" severity="info"><xsl:value-of select="days-from-duration(xs:date(pub) - xs:date('2021-01-01'))"/> days</issue></xsl:if>
        </xsl:for-each>
      </xsl:variable>
      <xsl:attribute name="status" select="if ($issues[@severity='error']) then 'FAILED' else 'PASSED'"/>
      <summary>
        <xsl:for-each-group select="$issues" group-by="@severity">
          <xsl:sort select="index-of(('error','warning','info'), current-grouping-key())"/>
          <count severity="{current-grouping-key()}"><xsl:value-of select="count(current-group())"/></count>
        </xsl:for-each-group>
        <total-usd><xsl:value-of select="sum(for $p in //price return r:usd($p))"/></total-usd>
        <avg-usd><xsl:value-of select="format-number(avg(for $p in //price return r:usd($p)), '#,##0.000')"/></avg-usd>
      </summary>
      <xsl:sequence select="$issues"/>
    </validation-result>
  </xsl:template>
</xsl:stylesheet>
