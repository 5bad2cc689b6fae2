<xsl:stylesheet version="3.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform" xmlns:f="urn:f" xmlns:xs="http://www.w3.org/2001/XMLSchema" exclude-result-prefixes="#all">
<xsl:key name="k" match="a" use="@g"/>
<xsl:function name="f:x" as="xs:string"><xsl:param name="n"/><xsl:sequence select="string($n/@v)"/></xsl:function>
<xsl:template match="/">
<r>
<t1><xsl:value-of select="r/a/string(.)[1]" separator=","/></t1>
<t2><xsl:value-of select="key('k', 'g1')/f:x(.)[. ne '']" separator=","/></t2>
<t3><xsl:value-of select="r/a/(@v, 'z')[1]" separator=","/></t3>
<t4><xsl:value-of select="r/a/(@v, 'z')[last()]" separator=","/></t4>
<t5><xsl:value-of select="r/a/string(.)[. = 'B']" separator=","/></t5>
<t6><xsl:value-of select="count(r/a/.[1])" separator=","/></t6>
<t7><xsl:value-of select="r/a/tokenize(@w, ' ')[2]" separator=","/></t7>
<t8><xsl:value-of select="r/a/'lit'[1]" separator=","/></t8>
<t10><xsl:value-of select="r/a/map{'k':string(@v)}?k[1]" separator=","/></t10>
<t11><xsl:value-of select="r/a/[string(@v), 'q']?2[1]" separator=","/></t11>
<t12><xsl:value-of select="r//a/tokenize(@w, ' ')[last()]" separator=","/></t12>
<t13><xsl:value-of select="/r/a/@w/tokenize(., ' ')[1]" separator=","/></t13>
<t14><xsl:variable name="s" select="'x','y'"/><xsl:value-of select="r/a/$s[2]" separator=","/></t14>
<t15><xsl:value-of select="r/a/tokenize(@w,' ')[1][1]" separator=","/></t15>
<t16><xsl:value-of select="r/a/(tokenize(@w,' '))[2]" separator=","/></t16>
<t17><xsl:value-of select="//a/tokenize(@w,' ')[1]" separator=","/></t17>
<t18><xsl:value-of select="/string(r/a[1])[1]" separator=","/></t18>
<t19><xsl:value-of select="r/a/f:x(.)[1] ! string-length(.)" separator=","/></t19>
<t20><xsl:value-of select="count(r/a/.[1])"/>,<xsl:value-of select="r/a/.[@v = '3']/@g"/>,<xsl:value-of select="count(r/a/..[1])"/>,<xsl:value-of select="('a', '', 'b') ! .[. ne '']"/></t20>
<t21><xsl:value-of select="r/a/(@v, @g)[2]/string()" separator=","/></t21>
<t22><xsl:value-of select="r//a/(@w, 'none')[1]/tokenize(., ' ')[last()]" separator=","/></t22>
<t23><xsl:value-of select="r/a/array{string(@v), 'w'}(2)[1]" separator=","/></t23>
<t24><xsl:value-of select="count(r/a/f:x(.)[2])"/></t24>
</r>
</xsl:template>
</xsl:stylesheet>
