<xsl:stylesheet version="3.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform" xmlns="http://www.w3.org/1999/xhtml">
  <xsl:output method="xhtml" html-version="5" indent="no" omit-xml-declaration="yes"/>
  <xsl:template match="/">
    <html><head><meta charset="UTF-8"/><title>Catalog</title><link rel="stylesheet" href="s.css"/></head>
      <body><h1>List</h1><p>a<br/>b<hr/><img src="x.png" alt=""/><input name="q"/><span/><col/><area/><base href="x"/><wbr/><source/><track/><embed/><param/><keygen/></p><div/><script src="a.js"/></body></html>
  </xsl:template>
</xsl:stylesheet>
