<xsl:stylesheet version="2.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="xhtml" indent="no" omit-xml-declaration="no" encoding="UTF-8"/>
  <xsl:template match="/">
    <html xmlns="http://www.w3.org/1999/xhtml" xml:lang="en"><head><title>Catalog topic</title></head>
      <body>
        <div class="topic"><h1 class="title">Catalog</h1>
          <dl><xsl:for-each select="//book"><dt id="{@id}"><xsl:value-of select="title"/></dt><dd><xsl:value-of select="author" separator="; "/><br/><span class="ph"><xsl:value-of select="tags"/></span></dd></xsl:for-each></dl>
          <p>Empty: <img src="x.png" alt=""/><a name="x"/><script type="text/javascript"/></p>
        </div>
      </body>
    </html>
  </xsl:template>
</xsl:stylesheet>
