<xsl:stylesheet version="2.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:output method="xhtml"/>
<xsl:template match="/"><html xmlns="http://www.w3.org/1999/xhtml"><body><a href="a b/c d.html?x=1 2&amp;y=é#f g">l</a><img src="x y é.png"/><form action="p q"/><q cite="a%20b c"/></body></html></xsl:template>
</xsl:stylesheet>
