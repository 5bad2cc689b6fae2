<xsl:stylesheet version="2.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform" xmlns:xlink="http://www.w3.org/1999/xlink" xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:f="urn:local" exclude-result-prefixes="xlink xs f">
  <xsl:output method="html" version="5.0" indent="no" encoding="UTF-8"/>
  <xsl:key name="aff" match="aff" use="@id"/>
  <xsl:function name="f:date" as="xs:string">
    <xsl:param name="d" as="element(pub-date)"/>
    <xsl:sequence select="format-date(xs:date(concat($d/year, '-', $d/month, '-', $d/day)), '[D] [MNn] [Y]', 'en', (), ())"/>
  </xsl:function>
  <xsl:template match="/">
    <html lang="{article/@xml:lang}">
      <head><title><xsl:value-of select="//article-title"/></title></head>
      <body><xsl:apply-templates select="article/front, article/body, article/back"/>
        <xsl:if test="//fn"><section class="footnotes"><ol><xsl:apply-templates select="//fn" mode="notes"/></ol></section></xsl:if>
      </body>
    </html>
  </xsl:template>
  <xsl:template match="front">
    <header>
      <h1><xsl:apply-templates select=".//article-title/node()"/></h1>
      <p class="authors"><xsl:for-each select=".//contrib">
        <xsl:value-of select="name/given-names, name/surname"/><sup><xsl:value-of select="key('aff', xref/@rid)/label"/></sup><xsl:if test="@corresp = 'yes'">*</xsl:if><xsl:if test="position() != last()">, </xsl:if>
      </xsl:for-each></p>
      <p class="date">Published <time datetime="{.//pub-date/year}"><xsl:value-of select="f:date(.//pub-date)"/></time> · doi:<a href="https://doi.org/{.//article-id}"><xsl:value-of select=".//article-id"/></a></p>
    </header>
  </xsl:template>
  <xsl:template match="sec"><section id="{@id}"><xsl:apply-templates/></section></xsl:template>
  <xsl:template match="sec/title"><xsl:element name="h{count(ancestor::sec) + 1}"><xsl:number count="sec" level="multiple" format="1.1 "/><xsl:apply-templates/></xsl:element></xsl:template>
  <xsl:template match="p"><p><xsl:apply-templates/></p></xsl:template>
  <xsl:template match="bold"><strong><xsl:apply-templates/></strong></xsl:template>
  <xsl:template match="italic"><em><xsl:apply-templates/></em></xsl:template>
  <xsl:template match="monospace"><code><xsl:apply-templates/></code></xsl:template>
  <xsl:template match="ext-link"><a href="{@xlink:href}" target="_blank"><xsl:apply-templates/></a></xsl:template>
  <xsl:template match="xref[@ref-type='bibr']"><a class="cite" href="#{@rid}"><xsl:apply-templates/></a></xsl:template>
  <xsl:template match="fn"><sup><a href="#{@id}"><xsl:number level="any" count="fn"/></a></sup></xsl:template>
  <xsl:template match="fn" mode="notes"><li id="{@id}"><xsl:apply-templates select="p/node()"/></li></xsl:template>
  <xsl:template match="list[@list-type='bullet']"><ul><xsl:apply-templates/></ul></xsl:template>
  <xsl:template match="list-item"><li><xsl:apply-templates select="p/node()"/></li></xsl:template>
  <xsl:template match="table-wrap"><figure id="{@id}"><figcaption><b><xsl:value-of select="label"/></b>. <xsl:value-of select="caption"/></figcaption><xsl:copy-of select="table"/></figure></xsl:template>
  <xsl:template match="disp-formula"><div class="formula" id="{@id}">\[<xsl:value-of select="tex-math"/>\]</div></xsl:template>
  <xsl:template match="back"><section class="refs"><h2>References</h2><ol><xsl:for-each select=".//ref"><li id="{@id}"><xsl:apply-templates select="mixed-citation/node()"/></li></xsl:for-each></ol></section></xsl:template>
  <xsl:template match="source"><cite><xsl:apply-templates/></cite></xsl:template>
  <xsl:template match="volume"><b><xsl:apply-templates/></b></xsl:template>
</xsl:stylesheet>
