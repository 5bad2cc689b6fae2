<!-- The json method: maps as objects, arrays, numbers, booleans, strings with "/" escaped. -->
<xsl:stylesheet version="3.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:output method="json"/>
<xsl:template match="/">
<xsl:sequence select="array{ for $p in //p return map{'name': string($p/@n)}, 1.5, true(), (), 'a/b &lt;c&gt; &quot;d&quot; &#9; é', array{} }"/>
</xsl:template>
</xsl:stylesheet>
