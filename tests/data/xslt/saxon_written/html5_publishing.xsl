<xsl:stylesheet version="2.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform" xmlns:xs="http://www.w3.org/2001/XMLSchema" exclude-result-prefixes="xs">
  <xsl:output method="html" version="5.0" encoding="UTF-8" indent="no"/>
  <xsl:template match="/">
    <html lang="en">
      <head><meta charset="utf-8"/><title>Catalog</title>
        <style>td &gt; b { color: red } /* a &amp; b */</style>
        <script>if (a &lt; b &amp;&amp; c) { x = "&lt;/" + "p>"; }</script>
      </head>
      <body>
        <h1>Books <small>(<xsl:value-of select="count(//book)"/>)</small></h1>
        <form action="/search?q=a&amp;b=c"><input type="checkbox" checked="checked" name="x"/><select><option selected="selected" value="1">One</option></select><br/><hr/></form>
        <table border="1">
          <xsl:for-each select="//book">
            <xsl:sort select="lower-case(title)"/>
            <tr class="{if (position() mod 2) then 'odd' else 'even'}"><td><a href="book.html?id={@id}&amp;l={@lang}"><xsl:value-of select="title"/></a></td><td><xsl:value-of select="format-number(price, '#,##0.00')"/></td><td><xsl:value-of select="format-date(xs:date(pub), '[D1o] [MNn] [Y0001]')"/></td></tr>
          </xsl:for-each>
        </table>
        <p>Ümlaut &#160; nbsp &#xE9; <img src="a b.png" alt="cover"/></p>
        <xsl:comment> end </xsl:comment>
      </body>
    </html>
  </xsl:template>
</xsl:stylesheet>
