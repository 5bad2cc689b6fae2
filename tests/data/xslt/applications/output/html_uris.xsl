<xsl:stylesheet version="2.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:output method="html"/>
<xsl:template match="/"><html><body><a href="x	y" name="n é">l</a><form action="p é"/><q cite="é"/><img longdesc="é" usemap="é"/><object data="é" codebase="é"/><script src="é" for="é"/><link href="é"/><div src="é" href="é"/><base href="é"/><area href="é"/><blockquote cite="é"/><ins cite="é"/><head profile="é"/><body background="é"/><input src="é" usemap="é"/></body></html></xsl:template>
</xsl:stylesheet>
