<xsl:stylesheet version="2.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform" xmlns:tei="http://www.tei-c.org/ns/1.0" xpath-default-namespace="http://www.tei-c.org/ns/1.0" exclude-result-prefixes="tei">
  <xsl:output method="html" version="5.0" indent="no"/>
  <xsl:template match="/">
    <html><head><title><xsl:value-of select="//titleStmt/title"/></title></head>
      <body><h1><xsl:value-of select="//titleStmt/title"/></h1><p class="byline">by <xsl:value-of select="//titleStmt/author"/></p><xsl:apply-templates select="//body"/>
        <hr/><ol class="notes"><xsl:apply-templates select="//note" mode="notes"/></ol></body></html>
  </xsl:template>
  <xsl:template match="div"><div class="{@type}" id="d{@n}"><xsl:apply-templates/></div></xsl:template>
  <xsl:template match="opener|closer"><div class="{local-name()}"><xsl:apply-templates/></div></xsl:template>
  <xsl:template match="p"><p><xsl:if test="@rend"><xsl:attribute name="class" select="@rend"/></xsl:if><xsl:apply-templates/></p></xsl:template>
  <xsl:template match="hi[@rend='italic']"><i><xsl:apply-templates/></i></xsl:template>
  <xsl:template match="lb"><br/></xsl:template>
  <xsl:template match="pb"><span class="pb" title="page {@n}">[<xsl:value-of select="@n"/>]</span></xsl:template>
  <xsl:template match="choice"><span class="corr" title="{sic}"><xsl:value-of select="corr"/></span></xsl:template>
  <xsl:template match="unclear"><span class="unclear"><xsl:apply-templates/>?</span></xsl:template>
  <xsl:template match="gap">[…<xsl:value-of select="@extent"/>…]</xsl:template>
  <xsl:template match="note"><sup><a href="#n{@n}" id="r{@n}"><xsl:value-of select="@n"/></a></sup></xsl:template>
  <xsl:template match="note" mode="notes"><li id="n{@n}"><xsl:apply-templates/> <a href="#r{@n}">↩</a></li></xsl:template>
  <xsl:template match="lg"><div class="lg"><xsl:for-each select="l"><span class="l" data-n="{@n}"><xsl:apply-templates/></span><xsl:if test="position() != last()"><br/></xsl:if></xsl:for-each></div></xsl:template>
  <xsl:template match="date"><time datetime="{@when}"><xsl:apply-templates/></time></xsl:template>
  <xsl:template match="persName"><a href="{@ref}"><xsl:apply-templates/></a></xsl:template>
</xsl:stylesheet>
